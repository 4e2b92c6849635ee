/*
 * Starts GDI+ for the object's lifetime and shuts it down only if the start succeeded, since
 * otherwise there is no valid token.
 */
#include "vesk/image/gdiplus_session.h"

#include "vesk/image/gdiplus_api.h"

namespace vesk {

GdiPlusSession::GdiPlusSession() {
    const Gdiplus::GdiplusStartupInput input;
    started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
}

GdiPlusSession::~GdiPlusSession() {
    if (started_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace vesk
