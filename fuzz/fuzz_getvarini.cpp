// The reader of var.ini: a file written from the input, then the settings the programs
// look up.
#include "common/getvarini.h"
#include "fuzztempdir.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzFile(u"var.ini"_s, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    getvarini ini;
    ini.ReadFile(path);
    (void)ini.GetValue(u"DATABASENAME"_s);
    (void)ini.GetValue(u"ALLOWEDHOSTS"_s, u","_s);
    (void)ini.FindValue(u"ALLOWEDHOSTS"_s, u"127.0.0.1"_s, u","_s);
    (void)ini.FindValue(u"DATABASETYPE"_s, u"SQLITE"_s);
    (void)ini.GetValue(u"NAME"_s, QString());
    ini.CloseFile();
    return 0;
}
