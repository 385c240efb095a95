// A sandbox in a fresh temporary directory that is deleted with the sandbox.
//
// Every test starts with one as the current sandbox (the test defaults install a new one
// after each reset of the service context); a test that needs a second home, for example to
// simulate another installation, makes its own.
#pragma once

#include <memory>

#include "platform/runtime/Sandbox.hpp"

namespace pf::test {

class TempSandbox : public Sandbox {
public:
    TempSandbox();
    ~TempSandbox() override;

    // Makes a new temporary sandbox the current one and returns it.
    static std::shared_ptr<TempSandbox> install();
};

}  // namespace pf::test
