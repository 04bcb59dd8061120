#pragma once

// Whether a store may change its files. A read-only store reads what is there and keeps
// every change in memory: it prunes, migrates, cleans up, moves aside and creates nothing,
// and each of its writes fails with an error as a write to a locked file would.
enum class LXStoreAccess { ReadWrite, ReadOnly };

// The access of the shared stores (the history and the recovery tasks): read-write unless
// the process asked for read-only before it first used them.
LXStoreAccess LXSharedStoreAccess();

// From now on the shared stores open read-only; the developer snapshot modes call this
// before any window reads a store.
void LXOpenSharedStoresReadOnlyForProcess();
