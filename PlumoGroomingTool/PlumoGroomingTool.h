#pragma once

/// @file
/// The fur library in one include: the fur asset and its files, the engine component `FurRenderer`, the host
/// API `HostedFur` for an engine of your own, and the two functions that register the library's resources.

#include "PlumoGroomingTool/HostedFur.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/Version.h"
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"
