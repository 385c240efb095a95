// A folder that the calling thread cannot write while this object lives, whoever runs the test:
// the folder loses its write bits, and the thread gives up CAP_DAC_OVERRIDE, the capability
// that lets root write where the bits say no, from its effective set (it stays permitted, so
// the end of this object takes it up again). Both come back at the end, in the reverse order.
// Only this thread is bound; access(2), which checks with the permitted capabilities, still
// tells root that it may write. Header-only; Linux. Main thread.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace pf::test {

class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
        namespace fs = std::filesystem;
        std::error_code ec;
        m_permissions = fs::status(m_folder, ec).permissions();
        fs::permissions(m_folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
        m_capabilitiesRead = ::syscall(SYS_capget, &m_header, m_capabilities) == 0;
        if (m_capabilitiesRead) {
            __user_cap_data_struct reduced[2] = {m_capabilities[0], m_capabilities[1]};
            reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            (void)::syscall(SYS_capset, &m_header, reduced);
        }
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    ~UnwritableFolder() {
        if (m_capabilitiesRead) {
            (void)::syscall(SYS_capset, &m_header, m_capabilities);
        }
        std::error_code ec;
        std::filesystem::permissions(m_folder, m_permissions, ec);
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::perms m_permissions = std::filesystem::perms::owner_all;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_capabilities[2]{};
    bool m_capabilitiesRead = false;
};

}  // namespace pf::test
