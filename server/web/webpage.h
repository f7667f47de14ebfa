#pragma once

namespace kuv {

// The page a web request is answered with.
enum class WebPage {
    Refusal = 0,    // the browser's address is not allowed
    Stations = 1,   // the station page
    Login = 2,      // the login page
    ReportForm = 3, // the usage report's form
    Report = 4,     // the usage report
    Refresh = 5,    // the station page without an action
    Error = -1,     // "Page error"
};

} // namespace kuv
