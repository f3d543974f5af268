#pragma once

#include <memory>

class Session;
class Shell;

// The assignment lists of the Assign page on the data root: the list of lists, new lists, the
// choice of a list, its files, and edits of its grid as the grid makes them, with what a
// take-over of the list refreshes of the session's outputs. A session brought back chooses
// its list among them, as on the Assign page.
class AlistCommands
{
public:
    AlistCommands(Shell &shell, Session &session);
    ~AlistCommands();
    AlistCommands(const AlistCommands &) = delete;
    AlistCommands &operator=(const AlistCommands &) = delete;

    struct AlistState;

private:
    std::unique_ptr<AlistState> m_state;
};
