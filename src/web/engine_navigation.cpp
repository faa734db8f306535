/*
 * Classifies a navigation from its kind and flags alone, keeping no state between calls.
 */
#include "web/engine_navigation.h"

namespace kestrow {

NavigationStage navigation_stage(const EngineNavigation& navigation) {
  const bool followed = navigation.kind == NavigationKind::link_clicked ||
                        navigation.kind == NavigationKind::form_submitted ||
                        navigation.kind == NavigationKind::form_resubmitted;
  // A link_clicked with redirect set yields other_navigation, so a followed link's later hops
  // don't count as the click itself.
  return followed && !navigation.redirect ? NavigationStage::followed_link
                                          : NavigationStage::other_navigation;
}

bool opens_new_window(const EngineNavigation& navigation) {
  return navigation.kind == NavigationKind::link_clicked &&
         (navigation.middle_button || navigation.control || navigation.shift);
}

}  // namespace kestrow
