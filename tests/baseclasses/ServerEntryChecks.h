// Checks shared by the tests of COM servers built on the base layer.
#pragma once

#include "tests/baseclasses/ServerProbe.h"

#include <dshow.h>
#include <gtest/gtest.h>

// DllCanUnloadNow says S_OK only while no object of `clsid` (its class
// factory included) lives and the server is not locked.
inline void ExpectUnloadAccounting(const LoadedServer& server, REFCLSID clsid) {
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
    IClassFactory* factory = server.Factory(clsid);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(server.CanUnloadNow(), S_FALSE) << "a class factory is held";
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), S_FALSE) << "a filter is alive";
    filter->Release();
    EXPECT_EQ(server.CanUnloadNow(), S_OK);

    factory = server.Factory(clsid);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), S_FALSE) << "the server is locked";
    factory = server.Factory(clsid);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(server.CanUnloadNow(), S_OK);
}
