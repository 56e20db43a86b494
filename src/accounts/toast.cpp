#include "accounts/toast.h"

#include <algorithm>
#include <optional>

#include "accounts/toast_window_units.h"
#include "platform/toolkit.h"

namespace {

constexpr int SlideDistance = 20;
constexpr int FadeSteps = 20;
constexpr int AlphaStep = 13;
constexpr int OpaqueAlpha = 255;
constexpr int StepMilliseconds = 20;
constexpr int HoldMilliseconds = 500;
constexpr int LabelMargin = 2;

// How many toasts have begun. A call whose number is no longer the latest has been replaced by a
// toast that a handler asked for while it let events through.
std::uint64_t toastsBegun = 0;

int NormalisedShape(int shape) {
    if (shape == 0) {
        shape = 1;
    }
    if (shape == 6) {
        shape = 0;
    }
    return shape;
}

}  // namespace

void ShowToast(std::string_view message, int shape, std::uint32_t backColour, std::uint32_t textColour,
               std::string_view fontName, bool fontBold, int width, int height) {
    const int normalisedShape = NormalisedShape(shape);
    const std::uint64_t thisToast = ++toastsBegun;
    const auto replaced = [thisToast] { return toastsBegun != thisToast; };

    // A toast still running gives way: its window goes, and this one starts from the stored layout.
    UnloadWindow(ToastWindow);
    LoadWindow(ToastWindow, WindowMode::Ordinary);
    const NativeHandle handle = GetWindowHandle(ToastWindowUnit);
    int alpha = 0;
    SetTransparency(handle, alpha);

    WriteProperty(ToastShape, NumberProperty::Shape, normalisedShape);
    if (width != 0 && height != 0) {
        MoveUnit(ToastWindowUnit, std::nullopt, std::nullopt, width, height);
        MoveUnit(ToastShape, 0, 0, width, height);
        MoveUnit(ToastLabel, LabelMargin, LabelMargin, width - 2 * LabelMargin, height - 2 * LabelMargin);
    }
    if (backColour != 0) {
        WriteProperty(ToastShape, NumberProperty::FillColour, backColour);
        WriteProperty(ToastLabel, NumberProperty::BackColour, backColour);
    }
    if (textColour != 0) {
        WriteProperty(ToastLabel, NumberProperty::TextColour, textColour);
    }
    if (!fontName.empty()) {
        WriteProperty(ToastLabel, TextProperty::FontFace, fontName);
        WriteProperty(ToastLabel, NumberProperty::Bold, fontBold ? 1 : 0);
    }
    WriteProperty(ToastLabel, TextProperty::Caption, message);
    WriteProperty(ToastWindowUnit, NumberProperty::Placement, 1);
    const std::int64_t restingTop = ReadProperty(ToastWindowUnit, NumberProperty::Top);
    WriteProperty(ToastWindowUnit, NumberProperty::Top, restingTop - SlideDistance);

    // Fade in while coming down one pixel a step; every wait lets events through, so each is
    // followed by a look at whether a later toast has taken the window over.
    for (int step = 1; step <= FadeSteps; ++step) {
        ProcessEvents();
        if (replaced()) {
            return;
        }
        alpha += AlphaStep;
        WriteProperty(ToastWindowUnit, NumberProperty::Top, ReadProperty(ToastWindowUnit, NumberProperty::Top) + 1);
        SetTransparency(handle, std::min(alpha, OpaqueAlpha));
        Delay(StepMilliseconds);
        if (replaced()) {
            return;
        }
    }
    Delay(HoldMilliseconds);
    if (replaced()) {
        return;
    }
    // Fade out where it rests: 260 less 13 a step gives 247 down to 0.
    for (int step = 1; step <= FadeSteps; ++step) {
        ProcessEvents();
        if (replaced()) {
            return;
        }
        alpha -= AlphaStep;
        SetTransparency(handle, alpha);
        Delay(StepMilliseconds);
        if (replaced()) {
            return;
        }
    }
    UnloadWindow(ToastWindow);
}
