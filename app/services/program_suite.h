#pragma once

#include "app/services/optional_services.h"

namespace varnelo {

/// The maker's other programs, as this build knows them.
class MakersProgramSuite final : public ProgramSuite {
public:
    bool IsAvailable() const override;
    int CountMissingRelatedPrograms() const override;
    void Run(HWND owner, SuiteProgram program, const WideString& file = {}) override;
    void ShowSuiteDialog(HWND owner) override;
    void InstallRelatedPrograms(HWND owner) override;
    std::optional<int> RunOption(const StringList& arguments) override;
};

}  // namespace varnelo
