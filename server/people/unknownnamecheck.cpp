#include "server/people/unknownnamecheck.h"

#include "common/passwordhash.h"

#include <QRandomGenerator>

namespace kuv {

void checkAgainstNobody(const QString &typedPassword)
{
    // Made once, at the cost new hashes get, like every stored one.
    static const QString nobodys = hashPassword(QString::number(QRandomGenerator::system()->generate64()));
    (void)verifyPassword(nobodys, typedPassword.trimmed());
}

} // namespace kuv
