#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kuv {

// What closing the console puts at risk: the stations in use keep counting while the server
// is down and are charged when it starts again, and a member login being served is cut off.

// The stations of the PC table with a usage running; 0 when the table cannot be read.
int stationsInUse(const QSqlDatabase &cafe);

class Prompter;

// The question asked before the server closes with `busy` stations in use or being served.
QString closeQuestion(int busy);

// Whether the server may close: at once while nothing is busy, else only when the operator
// answers Yes to the question (No is the default).
bool closeConfirmed(Prompter &prompter, int busy, const QString &title);

} // namespace kuv
