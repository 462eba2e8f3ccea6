// The "fxPresets" document: every preset named in it is listed and applied to the parameters.

#include "FuzzInput.h"
#include "App/SaveStore.h"
#include "Audio/FxPresets.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tezmo::fuzz::folder();
    static tezmo::SaveStore* store = new tezmo::SaveStore();
    const auto staged = store->getStagedFile (tezmo::FxPresetStore::key);
    staged.getParentDirectory().createDirectory();
    staged.replaceWithData (data, size);

    tezmo::FxPresetStore presets (*store, staged);
    tezmo::FxParams params;
    for (const auto& name : presets.getNames())
        presets.load (name, params);
    params.toVar();
    return 0;
}
