#pragma once

/// @file
/// The fur library in one include, and what the package installs of it: the fur asset and its files, the
/// engine component `FurRenderer`, the host API `HostedFur` for an engine of your own, curve hair
/// (`HairRenderer`), distance-field colliders, and the two functions that register the library's resources.

#include "PlumoGroomingTool/HostedFur.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/Version.h"
#include "PlumoGroomingTool/hair/HairAssetFormat.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurveFile.h"
#include "PlumoGroomingTool/hair/HairRenderer.h"
#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"
#include "PlumoGroomingTool/simulation/SDFCollider.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
