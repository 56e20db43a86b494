#pragma once
// The registration dialog's handlers, each bound to one event of its layout. The registration
// request goes to the account service (account_service.h) and blocks the UI thread; every
// registration ends in a toast, during which other events are handled.
//
// A click on ConfirmButton that comes while its request or its toast is still running is dropped:
// it sends no second request. No handler keeps anything of the boxes' contents after it returns.

// Clicked event of ConfirmButton: sends the registration, shows "注册成功！" or "注册失败！" and
// then closes RegisterWindow either way.
void OnRegisterConfirmClicked();

// Clicked event of BackButton: closes RegisterWindow without a request.
void OnRegisterBackClicked();

// Created event of RegisterWindow; there is nothing to prepare.
void OnRegisterWindowCreated();
