// Linked into every QtTest program: a runtime folder of the process's own before main() builds the
// application. Without XDG_RUNTIME_DIR, Qt makes /tmp/runtime-<user> for the first look-up, and that folder
// outlives the test.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class ProcessRuntimeDir
{
public:
    ProcessRuntimeDir()
    {
        if (std::getenv("XDG_RUNTIME_DIR"))
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrolin-test-runtime-XXXXXX";
        if (!mkdtemp(pattern.data()))  // made with mode 0700, as a runtime folder must be
            return;
        m_path = pattern;
        setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~ProcessRuntimeDir()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;  // nothing to report to at exit
        std::filesystem::remove_all(m_path, ignored);
    }
    ProcessRuntimeDir(const ProcessRuntimeDir&) = delete;
    ProcessRuntimeDir& operator=(const ProcessRuntimeDir&) = delete;

private:
    std::string m_path;
};

const ProcessRuntimeDir g_runtimeDir;

} // namespace
