// How a script's new visual is registered: drawn first when `show`, then
// handed to the manager through `add`. A visual that cannot be registered
// (add gives 0) is deleted, which takes it out of the draw list again, so no
// drawable is left behind that nothing owns; its handle is 0.
#pragma once

class Visual;

int RegisterVisual(Visual* visual, bool show, int (*add)(Visual*));
