#pragma once
/* The skin library's two entry points, with C linkage: the only symbols it exports. Both are called
   on the thread that runs GTK, after GTK has opened its display. */

#ifdef __cplusplus
extern "C" {
#endif

#define LUMDRA_EXPORT __attribute__((visibility("default")))

/* Reads the skin file (the four bytes ".LSK", then a GTK style sheet) and applies it to every window
   of the process, those opened later included, until SkinDetach; a skin in force is replaced. A
   missing, empty, truncated or malformed file, or no display, attaches nothing and leaves the skin in
   force as it was. The password is accepted and not used. 1 when the skin was attached, else 0. */
LUMDRA_EXPORT int SkinAttachEx(const char* skinFile, const char* password);

/* Removes the skin in force, so that the windows show without one and another can be attached.
   1 when a skin was removed, 0 when none was attached. */
LUMDRA_EXPORT int SkinDetach(void);

#ifdef __cplusplus
}
#endif
