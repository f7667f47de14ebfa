// The registry file reader: the input as the file on disk (UTF-8, or UTF-16 with its byte
// order mark), read through the store as the programs do, and written back and read again.
#include "common/ctlreg.h"
#include "common/registryfile.h"
#include "fuzztempdir.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzFile(u"registry.reg"_s, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    RegistryFile file;
    if (file.load(path) == RegistryFile::LoadResult::Loaded) {
        const QString written = file.serialize();
        (void)RegistryFile::parse(written).serialize();
    }
    const ctlReg registry(path);
    const QString key = u"Software\\ZOPServer"_s;
    (void)registry.fGetstring(ctlReg::HKEY_LOCAL_MACHINE, key, u"ServerIP"_s);
    (void)registry.fGetLong(ctlReg::HKEY_LOCAL_MACHINE, key, u"RestrictRun"_s);
    QStringList names;
    int count = 0;
    registry.EnumValues(ctlReg::HKEY_LOCAL_MACHINE, key, names, count);
    if (count != names.size() - 1)
        abort();
    return 0;
}
