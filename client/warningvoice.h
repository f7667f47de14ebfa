#pragma once

#include <QString>

#include <memory>

namespace kuvclient {

// Says the station's warnings aloud through the system's speech engine; a station without
// one says nothing.
class WarningVoice
{
public:
    virtual ~WarningVoice() = default;
    virtual void say(const QString &text) = 0;

    static std::unique_ptr<WarningVoice> speechEngine();
};

} // namespace kuvclient
