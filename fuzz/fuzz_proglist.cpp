// The station's reader of proglist.ini: the input as the file, loaded and read for the
// allowed programs, then one program added as ADDPROG does.
#include "client/proglist.h"
#include "fuzztempdir.h"

#include <cstddef>
#include <cstdint>

using namespace kuvclient;

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzFile(u"proglist.ini"_s, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    ProgList list(path);
    list.LoadProgList();
    (void)list.allowedFileNames();
    (void)list.addProg(u"Games,/opt/games,tux"_s);
    list.reload();
    return 0;
}
