#pragma once
// The login window and the registration dialog: their handlers, each bound to one event of the
// windows' layouts. Requests go to the account service (account_service.h) and block the UI thread;
// a refused login and every registration end in a toast, during which other events are handled.
//
// A click on LoginButton or ConfirmButton that comes while that button's request or its toast is
// still running (one that waited in the queue through the request, or one made during the toast)
// is dropped: it sends no second request. Clicks on other buttons are handled at once, even in the
// middle of a toast. No handler keeps anything of the boxes' contents after it returns.

// Clicked event of LoginButton: asks the service; "ok" opens MainWindow and then closes
// LoginWindow, anything else shows "登录失败！" and leaves both boxes as they are.
void OnLoginClicked();

// Clicked event of RegisterButton: opens RegisterWindow, empty, as a modal dialog.
void OnRegisterClicked();

// Page event of AdvertView: hooks the view with no menu, so a right-click on the advert pops up
// none of the program's menus.
void OnLoginPageLoaded();

// Clicked event of ConfirmButton: sends the registration, shows "注册成功！" or "注册失败！" and
// then closes RegisterWindow either way.
void OnRegisterConfirmClicked();

// Clicked event of BackButton: closes RegisterWindow without a request.
void OnRegisterBackClicked();

// Created event of RegisterWindow; there is nothing to prepare.
void OnRegisterWindowCreated();
