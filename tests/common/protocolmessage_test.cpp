/*
 * Covers a text message from sender to screen: build() turns it into a datagram or refuses it,
 * parse() reads it back or refuses it, and shownText() prepares the text for display. The length
 * limits and the need for some visible text are tested on build(), and the text limits on parse()
 * too, since a datagram need not come from build().
 */
#include "common/protocolcommand.h"
#include "common/protocollimits.h"
#include "common/protocolmessage.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ProtocolMessage, TravelsAsUtf8AndComesBackWhole)
{
    // The text may contain commas, because the first comma after the keyword ends the sender and
    // the rest is text. The third case sits exactly on the length limit and must still go out.
    const ProtocolMessage cases[] = {
        {u"admin"_s, u"Your time is almost up."_s},
        {u"Jos\u00e9"_s, u"\u00a1Hola! \u4f60\u597d \U0001F600, and a comma"_s},
        {u"anna"_s, QString(MAX_MESSAGE_CHARACTERS, u'x')},
        {u"anna"_s, u"two\nlines"_s},
    };
    for (const ProtocolMessage &message : cases) {
        SCOPED_TRACE(message.text.toStdString());
        const std::optional<QByteArray> datagram = message.build();
        ASSERT_TRUE(datagram.has_value());
        // The sender follows the keyword with nothing between them, as in "MESSAGEadmin,".
        EXPECT_TRUE(datagram->startsWith("MESSAGE" + message.sender.toUtf8() + ','));
        EXPECT_EQ(ProtocolMessage::parse(*datagram), message);
        // The station recognises the command by its keyword alone.
        const std::optional<ProtocolCommand> command = ProtocolCommand::parse(*datagram);
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->id, ProtocolCommand::Id::Message);
    }
}

TEST(ProtocolMessage, ACommaInTheSendersNameCannotMoveTheText)
{
    // The comma in the name becomes a space, and the space already after it stays, hence the two
    // spaces in the expected sender. Left as it was, the comma would end the sender at "Smith" and
    // push " Ann" into the text.
    const std::optional<QByteArray> datagram = ProtocolMessage{u"Smith, Ann"_s, u"Hi"_s}.build();
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(ProtocolMessage::parse(*datagram), (ProtocolMessage{u"Smith  Ann"_s, u"Hi"_s}));
}

TEST(ProtocolMessage, TextsThatCannotGoAreNotBuilt)
{
    // Spaces and line breaks alone count as no text. The last two cases are each one character
    // over their limit.
    const ProtocolMessage cases[] = {
        {u"admin"_s, QString()},
        {u"admin"_s, u"  \n "_s},
        {u"admin"_s, QString(MAX_MESSAGE_CHARACTERS + 1, u'x')},
        {QString(MAX_MESSAGE_SENDER_CHARACTERS + 1, u'a'), u"Hi"_s},
    };
    for (const ProtocolMessage &message : cases)
        EXPECT_FALSE(message.build().has_value()) << message.text.size();
}

TEST(ProtocolMessage, HostileDatagramsAreRefusedWhole)
{
    // The bytes C0 BC are a two-byte spelling of "<", which UTF-8 forbids. That literal is split
    // in two because the b after \xbc would otherwise be read as another hex digit.
    const struct {
        const char *name;
        QByteArray datagram;
    } cases[] = {
        {"invalid UTF-8", QByteArray("MESSAGEadmin,caf\xe9 \xff\xfe")},
        {"overlong UTF-8 for <", QByteArray("MESSAGEadmin,\xc0\xbc" "b>")},
        {"truncated sequence", QByteArray("MESSAGEadmin,\xe4\xbd")},
        {"no sender separator", QByteArray("MESSAGEno comma here")},
        {"10 kB", "MESSAGEadmin," + QByteArray(10 * 1024, 'a')},
        {"501 characters", "MESSAGEadmin," + QByteArray(MAX_MESSAGE_CHARACTERS + 1, 'a')},
        {"empty text", QByteArray("MESSAGEadmin,")},
        {"another command", QByteArray("START30")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(ProtocolMessage::parse(c.datagram).has_value()) << c.name;
}

TEST(ProtocolMessage, IsShownAsPlainTextWithoutControlCharacters)
{
    // Each replaced character becomes one space, so "bell", the bell character and a space come
    // out as "bell" and two spaces. Line feed and tab stay, carriage return does not. Markup is
    // left unchanged, as the result is plain text.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {u"<b>bold</b> & <img src=x>"_s, u"<b>bold</b> & <img src=x>"_s},
        {u"line\nbreak\ttab"_s, u"line\nbreak\ttab"_s},
        {u"bell\a escape\x1b[31m nul"_s + QChar(0) + u"!"_s, u"bell  escape [31m nul !"_s},
        {u"right\u202eto left\u2028next"_s, u"right to left next"_s},
        {u"carriage\r\nreturn"_s, u"carriage \nreturn"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProtocolMessage::shownText(c.text), c.shown);
}

} // namespace
