#pragma once

#include "server/console/consolepanel.h"

#include <QWidget>

class QLineEdit;
class QTableView;

namespace kuv {

class AdministratorsView;
class PasswordChange;

// The administrators' part of the Administration tab: the administrators grid
// (grdUsersGrid, one column "Administrator Name", never the passwords) and the password
// change box (txtChgUserPassword). Enter in the box asks for the password again in a modal
// frmPasswordConfirm and changes the password of the administrator selected in the grid.
//
// The grid is read-only: administrators are added or removed in the USERS table itself,
// and a name is never edited here. Whether the grid is enabled is the login's business
// (ConsoleRights, objectName grdUsersGrid).
class AdministratorsPanel : public QWidget, public ConsolePanel
{
    Q_OBJECT
public:
    void applyRights(const ConsoleRights &rights, InventoryUse inventory) override;
    void tabEntered() override;
    AdministratorsPanel(AdministratorsView &view, PasswordChange &change,
                        QWidget *parent = nullptr);

public Q_SLOTS:
    // Opens the confirmation window for the text of the password change box.
    void openPasswordConfirm();

private:
    void selectCurrentRow();

    AdministratorsView &m_view;
    PasswordChange &m_change;
    QTableView *m_grdUsersGrid = nullptr;
    QLineEdit *m_txtChgUserPassword = nullptr;
};

} // namespace kuv
