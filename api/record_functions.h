// The six high-score script functions: GetRecordName, GetRecordScore,
// IsHighScore, AddRecord, SetRecord and ClearRecords.
#pragma once

class CFunctionSet;

// Registers the six, in that order, into the set with the replace flag;
// true. The game set's registration calls it at their place in its order.
bool RegisterRecordFunctions(CFunctionSet& set, bool replace);
