#pragma once

#include <optional>
#include <string>

class IBridgePanels;
class IMainFrameAccess;

// The page bridge: the one object through which the pages call the client. It keeps the fixed
// name table and numbers; the browser host turns each `window.external` call into
// GetIDsOfNames + Invoke. Created once by the application; the windows attach what its
// operations reach once they exist. All calls run on the user-interface thread.
class CImpIDispatch
{
public:
    // Invoke flags, as script engines pass them.
    static constexpr int kMethod = 1;
    static constexpr int kPropertyGet = 2;
    // Number of a name that is not in the table.
    static constexpr int kUnknownName = -1;
    // Longest argument a page may hand over; a longer one drops the call unread.
    static constexpr std::size_t kMaxArgumentBytes = 64 * 1024;

    CImpIDispatch() = default;
    CImpIDispatch(const CImpIDispatch&) = delete;
    CImpIDispatch& operator=(const CImpIDispatch&) = delete;

    // The operations' targets; null detaches (calls then do nothing).
    void Attach(IMainFrameAccess* frame, IBridgePanels* panels);

    // The number of a name (exact, case-sensitive), or kUnknownName.
    static int GetIDsOfNames(const std::string& name);
    // Runs the call of `number`. `argument` is the call's last argument when it was a string
    // (UTF-8), nullopt otherwise. Returns the result the script sees: true for a property
    // read or number 1, nothing otherwise.
    std::optional<bool> Invoke(int number, int flags, const std::optional<std::string>& argument);

    // The names of the table, for the script that defines `window.external`.
    static const char* const* Names(int& count);

private:
    void run(int number, const std::string& argument);

    IMainFrameAccess* m_frame = nullptr;
    IBridgePanels* m_panels = nullptr;
};
