#pragma once
// Toast notices: a short text in ToastWindow that fades in while it slides 20 pixels down, stays half
// a second, fades out and is closed again, about 1.3 seconds in all, on the UI thread.
//
// At the start of each of its 40 fade steps, and while it waits, a toast lets pending events
// through, so other handlers run in the middle of it. One of them may ask for another toast: there
// is one ToastWindow, and the later toast replaces the running one. The new call unloads the window,
// loads it afresh from its layout and runs its whole toast; when control comes back to the earlier
// call, that call sees from the count of toasts (not from the native handle, whose address a new
// window may reuse) that it has been replaced, and returns at once without touching any window.
// So only the latest toast shows, every call still returns after its own or a later toast, and no
// step ever acts on a window that has been unloaded.

#include <cstdint>
#include <string_view>

// Shows the message in a toast and returns when the toast window is gone. Every other value is
// optional, 0 (for fontName: no text) meaning not given:
//   shape       shape of ToastShape; 0 gives the stored shape 1, 6 gives 0, others are kept;
//   backColour  fill of ToastShape and background of ToastLabel, 0x00BBGGRR (so black cannot be given);
//   textColour  text colour of ToastLabel, 0x00BBGGRR;
//   fontName    font face of ToastLabel; fontBold is written only together with a face;
//   width, height  the toast's size, only when both are given; the label keeps a 2-pixel margin.
void ShowToast(std::string_view message, int shape = 0, std::uint32_t backColour = 0, std::uint32_t textColour = 0,
               std::string_view fontName = {}, bool fontBold = false, int width = 0, int height = 0);
