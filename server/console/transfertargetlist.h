#pragma once

#include <QComboBox>

#include <functional>

namespace kuv {

// The transfer target list `lstboxAVAILPC`: a drop-down list of the stations a usage can move
// to. A click on it first asks whether it may open, so that the list is filled with the
// stations that are free at that moment, or not opened at all.
class TransferTargetList : public QComboBox
{
    Q_OBJECT
public:
    static inline const QString OBJECT_NAME = QStringLiteral("lstboxAVAILPC");

    // Run when the list is about to open; false keeps it closed.
    using OpenCheck = std::function<bool()>;

    explicit TransferTargetList(QWidget *parent = nullptr);

    void setOpenCheck(OpenCheck check);

    // Shows `names`, keeping the chosen one when it is still among them.
    void setStations(const QStringList &names);

    void showPopup() override;

private:
    OpenCheck m_openCheck;
};

} // namespace kuv
