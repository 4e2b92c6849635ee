#pragma once

#include <windows.h>

namespace vesk {

/// The operations of a window class that take the mouse messages of its client area. A null one leaves its message
/// alone. `Result` is what an operation answers, such as whether it consumed the message.
template <class Target, class Result>
struct MouseOperations {
    Result (Target::*leftDown)(POINT) = nullptr;
    Result (Target::*leftUp)(POINT) = nullptr;
    Result (Target::*leftDoubleClick)(POINT) = nullptr;
    Result (Target::*rightDown)(POINT) = nullptr;
    Result (Target::*rightUp)(POINT) = nullptr;
    Result (Target::*middleDown)(POINT) = nullptr;
    Result (Target::*middleUp)(POINT) = nullptr;
    Result (Target::*move)(POINT) = nullptr;
    Result (Target::*wheel)(POINT, int delta) = nullptr;
    Result (Target::*horizontalWheel)(POINT, int delta) = nullptr;
};

/// The wheel messages carry a screen point, the others one in the client area.
constexpr bool CarriesScreenPoint(UINT message) {
    return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
}

/// Calls the operation for a button, move or wheel message with its point in client coordinates. Anything else, and a
/// message without an operation, answers `Result()`.
template <class Target, class Result>
Result RouteMouseMessage(Target& target, const MouseOperations<Target, Result>& operations, UINT message, WPARAM wParam,
                         POINT point) {
    const auto call = [&](Result (Target::*operation)(POINT)) {
        return operation ? (target.*operation)(point) : Result();
    };
    const auto callWheel = [&](Result (Target::*operation)(POINT, int)) {
        return operation ? (target.*operation)(point, GET_WHEEL_DELTA_WPARAM(wParam)) : Result();
    };
    switch (message) {
        case WM_LBUTTONDOWN:
            return call(operations.leftDown);
        case WM_LBUTTONUP:
            return call(operations.leftUp);
        case WM_LBUTTONDBLCLK:
            return call(operations.leftDoubleClick);
        case WM_RBUTTONDOWN:
            return call(operations.rightDown);
        case WM_RBUTTONUP:
            return call(operations.rightUp);
        case WM_MBUTTONDOWN:
            return call(operations.middleDown);
        case WM_MBUTTONUP:
            return call(operations.middleUp);
        case WM_MOUSEMOVE:
            return call(operations.move);
        case WM_MOUSEWHEEL:
            return callWheel(operations.wheel);
        case WM_MOUSEHWHEEL:
            return callWheel(operations.horizontalWheel);
        default:
            return Result();
    }
}

}  // namespace vesk
