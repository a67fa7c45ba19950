#pragma once
// The topology loader a companion's target-window operator is made with: the operator may run its
// operation anywhere, the desktop topology provider is read on the main context, where it lives.
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"

namespace wayfern {

// Each load reads `topology` once on `mainExecutor`; its error passes through to the operation. The
// loader keeps the provider alive, and only as long as the loader lives.
CompanionTargetTopologyLoader companionTopologyLoaderOnMainContext(boost::asio::any_io_executor mainExecutor,
                                                                   std::shared_ptr<DesktopTopologyProviding> topology);

}  // namespace wayfern
