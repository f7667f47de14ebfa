#pragma once

#include <QPushButton>

namespace kuv {

class ClientChannel;

// "Abort Connecting" (cmdInterruptNow): shown only while a walk over the stations runs, as
// the client channel says; pressing it aborts that walk, which stops after its current
// station.
class AbortConnectingButton : public QPushButton
{
    Q_OBJECT
public:
    static inline const QString OBJECT_NAME = QStringLiteral("cmdInterruptNow");
    static inline const QString CAPTION = QStringLiteral("Abort Connecting");

    explicit AbortConnectingButton(ClientChannel &channel, QWidget *parent = nullptr);
};

} // namespace kuv
