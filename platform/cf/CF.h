// All of the platform's loosely typed values in one include.
#pragma once

#include "platform/cf/Array.h"
#include "platform/cf/Boolean.h"
#include "platform/cf/Data.h"
#include "platform/cf/Date.h"
#include "platform/cf/Dictionary.h"
#include "platform/cf/Image.h"
#include "platform/cf/Null.h"
#include "platform/cf/Number.h"
#include "platform/cf/Object.h"
#include "platform/cf/Range.h"
#include "platform/cf/RunLoopSource.h"
#include "platform/cf/String.h"
