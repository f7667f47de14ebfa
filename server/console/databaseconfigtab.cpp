#include "server/console/databaseconfigtab.h"

#include "common/ctlreg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kuv {

namespace {

// The edit is created without a parent; addRow gives it to the widget that owns the form, which
// then deletes it.
QLineEdit *addLineEdit(QFormLayout *form, const QString &label, const QString &objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(objectName);
    form->addRow(label, edit);
    return edit;
}

} // namespace

DatabaseConfigTab::DatabaseConfigTab(ctlReg &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
{
    // The strings fill FrameNames by position: box, title, kind, name, login, password, save
    // button, caption. They are all QStrings, so two swapped entries still compile and merely name
    // the wrong control.
    m_account = buildFrame({ACCOUNT_FRAME_NAME, QStringLiteral("Account Database Setting :"),
                            QStringLiteral("combDatabaseType"), QStringLiteral("txtDatabaseName"),
                            QStringLiteral("txtDatabaseLoginID"),
                            QStringLiteral("txtDatabasePassword"),
                            QStringLiteral("cmdSaveDataSett"),
                            QStringLiteral("&Save Account Database Setting")});
    m_inventory = buildFrame({INVENTORY_FRAME_NAME, QStringLiteral("Inventory Database Setting :"),
                              QStringLiteral("combInvtDatabaseType"),
                              QStringLiteral("txtInvtDatabase"), QStringLiteral("txtInvtLogin"),
                              QStringLiteral("txtInvtPassword"),
                              QStringLiteral("cmdInvtSaveDataSett"),
                              QStringLiteral("&Save Inventory Database Setting")});

    // The account settings count as edited when the kind or the name changes; the inventory
    // settings when the name changes. Login and password edits alone do not enable a button.
    QPushButton *accountSave = m_account.saveButton;
    QPushButton *inventorySave = m_inventory.saveButton;
    // Connected only after both frames are built: filling the combo box already changes its
    // current text, which would otherwise enable Save before anyone edited anything.
    connect(m_account.kind, &QComboBox::currentTextChanged, accountSave,
            [accountSave] { accountSave->setEnabled(true); });
    connect(m_account.name, &QLineEdit::textChanged, accountSave,
            [accountSave] { accountSave->setEnabled(true); });
    connect(m_inventory.name, &QLineEdit::textChanged, inventorySave,
            [inventorySave] { inventorySave->setEnabled(true); });
    connect(accountSave, &QPushButton::clicked, this, [this] { save(OptionalDatabase::Account); });
    connect(inventorySave, &QPushButton::clicked, this,
            [this] { save(OptionalDatabase::Inventory); });

    // Filled in each time the tab is entered: how many stations wait on a login.
    auto *requesting = new QGroupBox(QStringLiteral("Connected Clients Requesting"), this);
    // Stays empty until tabEntered() runs with a count source set.
    m_connected = new QLabel(requesting);
    m_connected->setObjectName(CONNECTED_CLIENTS_NAME);
    (new QVBoxLayout(requesting))->addWidget(m_connected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(requesting);
    // Side by side, as the two databases are alike.
    auto *databases = new QHBoxLayout;
    databases->addWidget(m_account.box);
    databases->addWidget(m_inventory.box);
    layout->addLayout(databases);
    layout->addStretch();
}

DatabaseConfigTab::Frame DatabaseConfigTab::buildFrame(const FrameNames &names)
{
    Frame frame;
    frame.box = new QGroupBox(names.title, this);
    frame.box->setObjectName(names.box);
    auto *form = new QFormLayout(frame.box);

    frame.kind = new QComboBox;
    frame.kind->setObjectName(names.kind);
    // The order matters, because the settings carry the position and not the text: kindIndex 0 is
    // Native and 1 is ODBC.
    frame.kind->addItems({QStringLiteral("Native"), QStringLiteral("ODBC")});
    form->addRow(QStringLiteral("Database Type :"), frame.kind);

    frame.name = addLineEdit(form, QStringLiteral("Database Name :"), names.name);
    frame.login = addLineEdit(form, QStringLiteral("Login ID :"), names.login);
    frame.password = addLineEdit(form, QStringLiteral("Password :"), names.password);
    frame.password->setEchoMode(QLineEdit::Password);

    frame.saveButton = new QPushButton(names.saveCaption);
    frame.saveButton->setObjectName(names.saveButton);
    frame.saveButton->setEnabled(false);
    form->addRow(frame.saveButton);
    return frame;
}

const DatabaseConfigTab::Frame &DatabaseConfigTab::frame(OptionalDatabase which) const
{
    return which == OptionalDatabase::Account ? m_account : m_inventory;
}

// Setting the controls fires the same change signals as typing does, so a new name enables Save on
// the way. The button must therefore be disabled last.
void DatabaseConfigTab::showSettings(OptionalDatabase which, const DatabaseSettings &settings)
{
    const Frame &f = frame(which);
    f.kind->setCurrentIndex(settings.kindIndex);
    f.name->setText(settings.name);
    f.login->setText(settings.login);
    f.password->setText(settings.password);
    f.saveButton->setEnabled(false);
}

DatabaseSettings DatabaseConfigTab::settings(OptionalDatabase which) const
{
    const Frame &f = frame(which);
    // Filled by position, in the order kind, name, login, password.
    return {f.kind->currentIndex(), f.name->text(), f.login->text(), f.password->text()};
}

void DatabaseConfigTab::save(OptionalDatabase which)
{
    saveDatabaseSettings(m_registry, which, settings(which));
    frame(which).saveButton->setEnabled(false);
}

void DatabaseConfigTab::applyRights(const ConsoleRights &rights, InventoryUse)
{
    // Disabling the box disables the controls inside it. Enabling it again leaves a Save button
    // that was switched off by itself still off, so a change of rights does not make unedited
    // settings look edited.
    m_account.box->setEnabled(rights.isChief());
}

void DatabaseConfigTab::tabEntered()
{
    // Calling an empty std::function throws, so without a source the label is left as it is.
    if (m_connectionCount)
        m_connected->setText(QString::number(m_connectionCount()) + CONNECTED_CLIENTS_SUFFIX);
}

} // namespace kuv
