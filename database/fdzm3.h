#pragma once

// The point-of-sale start-up step, run once right after the store connection is open: keeps
// UseInvE in step with the station's invoice setting, resets the customer display port,
// repairs the business date OPDATE, loads StoreID (and LogoFile when the parameter table names
// one), gives the station a default POSID, checks two payment settings and makes the schema
// upgrades. A failure before the schema upgrades is reported under "fdZM3_InitZM3" and ends the
// step; the upgrades' own failures are ignored.
void InitZM3();
