/*
 * Maps updater commands to their keywords and to the file each one fetches. One table serves both
 * directions: build() and fileRequest() index it by id, while parse() searches it by keyword.
 */
#include "common/protocolupdatercommand.h"

#include "common/protocolkeywords.h"
#include "common/protocoltext.h"

#include <array>

namespace {

using Id = ProtocolUpdaterCommand::Id;
using File = ProtocolFileRequest::File;

struct Form
{
    Id id;
    QLatin1String keyword;
    std::optional<File> file;
};

// The rows must stand in the order of the Id enumerators, because formOf() uses the id as the
// index.
constexpr std::array<Form, 5> FORMS{{
    {Id::RestartClientProg, Keyword::RESTARTCLIENTPROG, std::nullopt},
    {Id::StartClientProg, Keyword::STARTCLIENTPROG, std::nullopt},
    {Id::UpdateClientProg, Keyword::UPDATECLIENTPROG, File::ClientProgram},
    {Id::UpdateClientScreen, Keyword::UPDATECLIENTSCREEN, File::Screen},
    {Id::UpdateClientAnima, Keyword::UPDATECLIENTANIMA, File::Animation},
}};

const Form &formOf(Id id)
{
    return FORMS[static_cast<std::size_t>(id)];
}

} // namespace

std::optional<ProtocolFileRequest> ProtocolUpdaterCommand::fileRequest() const
{
    if (const std::optional<File> file = formOf(id).file)
        return ProtocolFileRequest{*file};
    return std::nullopt;
}

QByteArray ProtocolUpdaterCommand::build() const
{
    return keywordBytes(formOf(id).keyword);
}

std::optional<ProtocolUpdaterCommand> ProtocolUpdaterCommand::parse(const QByteArray &datagram)
{
    // The whole datagram must equal the keyword, so one extra byte makes it unknown.
    if (const Form *form = formWithKeyword(FORMS, datagram))
        return ProtocolUpdaterCommand{form->id};
    return std::nullopt;
}
