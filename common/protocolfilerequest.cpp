/*
 * Ties each client file to its request keyword and file name through one table. build() and
 * fileName() go from enumerator to row, and parse() goes from keyword back to enumerator.
 */
#include "common/protocolfilerequest.h"

#include "common/protocolkeywords.h"
#include "common/protocoltext.h"

#include <array>

namespace {

struct Form
{
    ProtocolFileRequest::File file;
    QLatin1String keyword;
    QLatin1String fileName;
};

// Rows must keep the order of the File enumerators, because formOf() uses the enumerator's value
// as the index: Screen is 1, so it is the second row.
constexpr std::array<Form, 3> FORMS{{
    {ProtocolFileRequest::File::ClientProgram, Keyword::GIVEFILE, QLatin1String("client.exe")},
    {ProtocolFileRequest::File::Screen, Keyword::GIVEFILESCREEN, QLatin1String("bg.jpg")},
    {ProtocolFileRequest::File::Animation, Keyword::GIVEFILEANIMA, QLatin1String("flash.swf")},
}};

const Form &formOf(ProtocolFileRequest::File file)
{
    return FORMS[static_cast<std::size_t>(file)];
}

} // namespace

QLatin1String ProtocolFileRequest::fileName() const
{
    return formOf(file).fileName;
}

QByteArray ProtocolFileRequest::build() const
{
    return keywordBytes(formOf(file).keyword);
}

std::optional<ProtocolFileRequest> ProtocolFileRequest::parse(const QByteArray &message)
{
    if (const Form *form = formWithKeyword(FORMS, message))
        return ProtocolFileRequest{form->file};
    return std::nullopt;
}

QByteArray ProtocolFileRequest::finished()
{
    return keywordBytes(Keyword::FINISHED);
}
