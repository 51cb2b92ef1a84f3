// Window procedures of the library's classes, registered at start-up.
#pragma once

#include <windows.h>

LRESULT CALLBACK CtlFader_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtlTrackbar_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtlSpinner_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CtlPicture_WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
