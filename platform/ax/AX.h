// The accessibility interface in one include.
#pragma once

#include "platform/ax/AXConstants.h"
#include "platform/ax/AXError.h"
#include "platform/ax/AXObserver.h"
#include "platform/ax/AXUIElement.h"
#include "platform/ax/AXValue.h"
