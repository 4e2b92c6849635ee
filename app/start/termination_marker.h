#pragma once

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

namespace varnelo {

/// A file that exists for as long as this object does, so that the next start can tell when a run ended abnormally.
class TerminationMarker {
public:
    TerminationMarker();
    ~TerminationMarker();

    /// The previous run left its marker, and the computer has not been restarted since.
    bool PreviousRunWasCutShort() const { return cutShort_; }

    static WideString Path();

private:
    /// On a normal end and on every crash path.
    void Delete();

    UniqueKernelHandle file_;
    bool cutShort_ = false;
};

/// Asks what happened, and offers to report it.
void AskAboutAbnormalTermination(HWND owner);

}  // namespace varnelo
