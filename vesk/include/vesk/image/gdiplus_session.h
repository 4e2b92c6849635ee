#pragma once

#include <windows.h>

namespace vesk {

/// Keeps GDI+ started. Every program that draws or handles images holds one that outlives all its GDI+ objects.
class GdiPlusSession {
public:
    GdiPlusSession();
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;
    ~GdiPlusSession();

    bool IsStarted() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

}  // namespace vesk
