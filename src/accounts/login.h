#pragma once
// The login window's handlers, each bound to one event of its layout. The login request goes to the
// account service (account_service.h) and blocks the UI thread; a refused login ends in a toast,
// during which other events are handled.
//
// A click on LoginButton that comes while its request or its toast is still running (one that
// waited in the queue through the request, or one made during the toast) is dropped: it sends no
// second request. Clicks on other buttons are handled at once, even in the middle of a toast. No
// handler keeps anything of the boxes' contents after it returns.

// Clicked event of LoginButton: asks the service; "ok" opens MainWindow and then closes
// LoginWindow, anything else shows "登录失败！" and leaves both boxes as they are.
void OnLoginClicked();

// Clicked event of RegisterButton: opens RegisterWindow, empty, as a modal dialog.
void OnRegisterClicked();

// Page event of AdvertView: hooks the view with no menu, so a right-click on the advert pops up
// none of the program's menus.
void OnLoginPageLoaded();
