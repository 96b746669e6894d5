/*
 * Runs NativeController, AdsUtil and AdService and judges them by log text, analytics events and
 * the service's own counters. The controller tests add the component to a game object and run a
 * frame before they reach the ads through the static adsUtil(). The key test works on a bare
 * AdService and passes the times in by hand, so it runs no frames.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/log.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/services/native_controller.hpp"

using namespace velmorine;

namespace {

class AdsTest : public testing_support::EngineTest {
 protected:
  // Exact list comparisons would break on unrelated events, so only names that begin with "ad_"
  // are kept; rfind from position 0 can match nowhere but at the start.
  std::vector<std::string> adEvents() {
    std::vector<std::string> out;
    for (auto& e : engine::Analytics::captured())
      if (e.rfind("ad_", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(AdsTest, TheFirstControllerStartsTheAdsOnceAndLaterCopiesRemoveThemselves) {
  engine::LogCapture log;
  engine::GameObject* first = engine::GameObject::create("Services");
  first->addComponent<NativeController>();
  frames(1);
  ASSERT_NE(NativeController::adsUtil(), nullptr);
  EXPECT_EQ(NativeController::adsUtil()->service().initialiseCount(), 1);
  EXPECT_TRUE(log.contains("Loading interstitial ad..."));
  EXPECT_TRUE(first->isPersistent());
  // The first scene loaded again brings a second controller.
  engine::GameObject* second = engine::GameObject::create("Services");
  // The Ref turns false once its object is destroyed, while the raw pointer would dangle, so the
  // check after the frame goes through the Ref.
  engine::Ref<engine::GameObject> secondRef(second);
  second->addComponent<NativeController>();
  frames(1);
  EXPECT_FALSE(secondRef);
  ASSERT_EQ(NativeController::running(), first->getComponent<NativeController>());
  EXPECT_EQ(NativeController::adsUtil()->service().initialiseCount(), 1);
  EXPECT_EQ(NativeController::adsUtil()->appKey(), "5e0d7c2a1");
}

TEST_F(AdsTest, AnAdIsShownOnlyOnceLoadedAndEveryRequestStartsANewLoad) {
  engine::GameObject::create("Services")->addComponent<NativeController>();
  frames(1);
  AdsUtil& ads = *NativeController::adsUtil();
  ads.showInterstitial();  // right after start: still loading
  EXPECT_EQ(adEvents(), (std::vector<std::string>{"ad_vexa_failed"}));
  // The clock runs 47 frames a second, so the product is the load time in frames; the 2 more make
  // up for the fraction the cast drops.
  frames(static_cast<int>(AdService::kLoadSeconds * 47) + 2);
  ads.showInterstitial();
  ads.showInterstitial();  // the next one has not loaded yet
  EXPECT_EQ(adEvents(),
            (std::vector<std::string>{"ad_vexa_failed", "ad_vexa_shown", "ad_vexa_failed"}));
  EXPECT_EQ(ads.service().shown().size(), 1u);
}

TEST_F(AdsTest, AMalformedKeyKeepsAdsOff) {
  engine::LogCapture log;
  AdService service;
  EXPECT_FALSE(service.initialise("not-a-key"));
  service.loadInterstitial(0);
  EXPECT_FALSE(service.isInterstitialReady(100));
  EXPECT_TRUE(log.contains("nine hexadecimal digits"));
}

}  // namespace
