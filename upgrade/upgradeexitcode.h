#pragma once

namespace kuvupgrade {

// The exit statuses of kuvupgrade, for administrators' scripts.
enum UpgradeExitCode {
    EXIT_OK = 0,
    EXIT_FAILED = 1, // nothing was created or upgraded; the message says why
    EXIT_USAGE = 2, // the command line asked for nothing the program can do
    EXIT_ALREADY_RUNNING = 3, // another kuvupgrade works on the same program folder
};

} // namespace kuvupgrade
