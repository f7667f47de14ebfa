#include "server/comms/securitysettings.h"

#include "common/protocolcommand.h"
#include "server/comms/consolewalk.h"

namespace kuv {

using namespace Qt::StringLiterals;

namespace {

// The second member stays empty: the id alone tells one switch from another.
QByteArray command(ProtocolCommand::Id id)
{
    return ProtocolCommand{id, {}}.build();
}

} // namespace

const QList<SecuritySetting> &securitySettings()
{
    using Id = ProtocolCommand::Id;
    // A row's position is the index SendSetting receives, so reordering or inserting rows changes
    // what an index sends. Being static, the table outlives the references handed out.
    static const QList<SecuritySetting> settings = {
        {u"Internet Explorer Proxy Server"_s, command(Id::ProxyEnable),
         u"Enable Internet Explorer Proxy Server"_s, command(Id::ProxyDisable),
         u"Disable Internet Explorer Proxy Server"_s},
        {u"Restrict Access To Network Properties"_s, command(Id::NetSetEnable),
         u"Enable Network Properties"_s, command(Id::NetSetDisable), u"Disable Network Properties"_s},
        {u"Restrict Program To Run"_s, command(Id::EnableRestrictRun),
         u"Enable Restrict Program To Run"_s, command(Id::DisableRestrictRun),
         u"Disable Restrict Program To Run"_s},
        {u"Hide Control Panel on Start Menu"_s, command(Id::EnableHideControlPanel),
         u"Enable Hide Control Panel on Start Menu"_s, command(Id::DisableHideControlPanel),
         u"Disable Hide Control Panel on Start Menu"_s},
        {u"Hide Drives in My Computer"_s, command(Id::EnableHideDrives),
         u"Enable Hide Drives in My Computer"_s, command(Id::DisableHideDrives),
         u"Disable Hide Drives in My Computer"_s},
        {u"Don't Save Desktop Settings at Exit"_s, command(Id::EnableNoSaveDesktop),
         u"Enable Don't Save Desktop Settings at Exit"_s, command(Id::DisableNoSaveDesktop),
         u"Disable Don't Save Desktop Settings at Exit"_s},
        {u"Printers Control Panel Icon"_s, command(Id::EnablePrinterControl),
         u"Enable Printers Control Panel Icon"_s, command(Id::DisablePrinterControl),
         u"Disable Printers Control Panel Icon"_s},
    };
    return settings;
}

SecuritySettings::SecuritySettings(ServerContext &context, ClientChannel &channel)
    : m_context(context)
    , m_channel(channel)
{
}

StationWalk *SecuritySettings::SendSetting(int index, SettingChoice choice, WalkScope scope,
                                           const QString &selectedName)
{
    if (index < 0 || index >= securitySettings().size())
        return nullptr;
    const SecuritySetting &setting = securitySettings().at(index);
    WalkCommand sent;
    if (choice == SettingChoice::Enable)
        sent = {setting.enableCommand, setting.enableLabel};
    else if (choice == SettingChoice::Disable)
        sent = {setting.disableCommand, setting.disableLabel};
    return startConsoleWalk(m_context, m_channel, sent, scope, selectedName);
}

} // namespace kuv
