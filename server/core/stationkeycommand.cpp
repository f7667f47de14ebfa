/*
 * Writes only the key to out and sends notices and errors to err, so the output can be piped or
 * copied as it is; ensureIn() reports through made whether the key is new.
 */
#include "server/core/stationkeycommand.h"

#include "common/cafekey.h"
#include "common/ctlreg.h"

namespace kuv {

int printStationKey(const QString &programFolder, QTextStream &out, QTextStream &err)
{
    ctlReg registry(ctlReg::defaultFilePath(programFolder));
    bool made = false;
    const std::optional<CafeKey> key = CafeKey::ensureIn(registry, CafeKey::SERVER_KEY_PATH, &made);
    if (!key) {
        err << "kuv: cannot keep a café key in " << registry.filePath() << Qt::endl;
        return 1;
    }
    if (made)
        err << "kuv: a new café key was made; the server signs its messages from its next start" << Qt::endl;
    out << key->toText() << Qt::endl;
    return 0;
}

} // namespace kuv
