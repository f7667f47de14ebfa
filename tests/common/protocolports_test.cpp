/*
 * Checks how port numbers follow from a fixed base plus an offset taken from the environment, and
 * how text is converted, trimmed and split for the wire. The port test changes a process-wide
 * variable and expects the next call to see it.
 */
#include "common/ports.h"
#include "common/protocoltext.h"
#include "support/environmentguard.h"

#include <gtest/gtest.h>

#include <QList>

using namespace Qt::StringLiterals;

namespace {

struct PortCase
{
    PortId id;
    quint16 base;
};

const QList<PortCase> PORTS{
    {PortId::Web, 5161},     {PortId::ServerCommand, 5162}, {PortId::ClientCommand, 5163},
    {PortId::Request, 5164}, {PortId::File, 5165},          {PortId::Updater, 5167},
};

struct OffsetCase
{
    const char *name;
    QByteArray value;
    int offset;
};

TEST(Ports, addTheOffsetFromTheEnvironmentToEveryPort)
{
    const EnvironmentGuard restore("KUV_PORT_OFFSET", nullptr);

    // The highest base is 5167, and 5167 + 60368 = 65535, the last valid port. One more would pass
    // it, so the offset falls back to 0 for all ports, not just the highest.
    const QList<OffsetCase> cases{
        {"unset", QByteArray(), 0},
        {"offset", "1000", 1000},
        {"largest", "60368", 60368},
        {"past_65535", "60369", 0},
        {"negative", "-5", 0},
        {"not_a_number", "ten", 0},
    };
    for (const OffsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A null array stands for an unset variable, which differs from one set to an empty value.
        if (c.value.isNull())
            qunsetenv("KUV_PORT_OFFSET");
        else
            qputenv("KUV_PORT_OFFSET", c.value);
        EXPECT_EQ(portOffset(), c.offset);
        for (const PortCase &p : PORTS) {
            EXPECT_EQ(basePort(p.id), p.base);
            EXPECT_EQ(port(p.id), p.base + c.offset);
        }
    }
}

TEST(ProtocolText, oneBytePerCharacter)
{
    EXPECT_EQ(toWire(u"Caf\u00e9"_s), QByteArray("Caf\xe9"));
    EXPECT_EQ(fromWire(QByteArray("Caf\xe9\xff")), u"Caf\u00e9\u00ff"_s);
    // The euro sign has no Latin-1 code, so it is lost as a question mark and cannot be read back.
    EXPECT_EQ(toWire(u"\u20ac"_s), QByteArray("?"));
}

TEST(ProtocolText, trimsSpacesOnly)
{
    EXPECT_EQ(trimSpaces(u"  a b  "_s), u"a b"_s);
    // The tab and the line break are not trimmed, and the space before the line break stays
    // because it is not at the end.
    EXPECT_EQ(trimSpaces(u"\tLOCK \n"_s), u"\tLOCK \n"_s);
    EXPECT_EQ(trimSpaces(u"   "_s), QString());
    EXPECT_EQ(splitFields(u"a,,b"_s), (QStringList{u"a"_s, QString(), u"b"_s}));
    // Splitting an empty string gives one empty field, not an empty list.
    EXPECT_EQ(splitFields(QString()), QStringList{QString()});
}

} // namespace
