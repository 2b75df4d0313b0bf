#pragma once
// The city's sections of the state report: the officer (`player`) and the vehicles it can ride (`vehicles`).
void RegisterCityReportSections();
