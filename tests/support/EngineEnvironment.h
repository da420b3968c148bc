#pragma once
#include "support/EngineContext.h"

#include <gtest/gtest.h>

// Starts what the engines need before the first test and stops it after the last (servers left behind
// would outlive the run otherwise).
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const EngineContext& e : AllEngines())
            if (e.setUp)
                e.setUp();
    }
    void TearDown() override
    {
        for (const EngineContext& e : AllEngines())
            if (e.tearDown)
                e.tearDown();
    }
};

// gtest names for the engine parameter: the engine's id, or (for the window's tests) its slot's key.
struct EngineName {
    std::string operator()(const ::testing::TestParamInfo<EngineContext>& info) const { return info.param.id; }
};
struct SlotName {
    std::string operator()(const ::testing::TestParamInfo<EngineContext>& info) const { return info.param.engine->Key; }
};

#define INSTANTIATE_FOR_ALL_ENGINES(suite)                                                                             \
    static ::testing::Environment* const suite##_env = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);     \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(AllEngines()), EngineName())
