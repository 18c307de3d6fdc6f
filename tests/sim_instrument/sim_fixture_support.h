// A test that runs its own vq_sim_instrument and talks to it over loopback TCP.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "sim_client_support.h"
#include "sim_instrument_process.h"

class SimInstrumentTest : public ::testing::Test {
 protected:
  // Starts the program and connects to it.
  void StartSim(const SimInstrumentOptions& options = {}) {
    ASSERT_TRUE(sim_.Start(options)) << sim_.error();
    client_.emplace(CSimClient::ConnectTcp(sim_.port()));
    ASSERT_TRUE(client_->connected());
  }

  CSimClient& client() { return *client_; }

  // The reply to `message` without its line end; a marker when none came.
  std::string Ask(std::string_view message) {
    const std::optional<std::string> reply = client().Query(message);
    EXPECT_TRUE(reply.has_value()) << "no reply to " << message;
    return reply.value_or("<no reply>");
  }

  CSimInstrumentProcess sim_;
  std::optional<CSimClient> client_;
};
