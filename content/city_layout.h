#pragma once
// The procedural city as plain data: streets and their lane network, junctions and their lights,
// blocks, buildings, sidewalks, crosswalks, parking places, pedestrian chains, the police station
// and the walkable ground for the navigation mesh. Scene building turns this into objects; nothing
// here knows the scene. The same seed and options always give the same city.
//
// Lanes. Every street between two junctions carries one lane per direction on its right-hand half;
// the strip one lane width further right is the kerb strip where cars park and pull over. A street
// lane ends just before its stop line. Inside the junction each allowed move (straight on, left,
// right; never a U-turn) is its own short connector lane running from the stop line to the exit of
// the junction. A street lane's successors are the connectors leaving its stop line; a connector's
// single successor is the street lane it leads into. Every lane's point 0 lies 1 m beyond its
// predecessor's last point on the same line, so a car that moves on when it is near its last point
// is already aimed along the next lane. Connectors are numbered first ("TS-01" upwards), so the
// low names that traffic cars never pull over in are always short junction moves.
//
// Axes: x right (east), y up, z forward (north); every point lies on the ground (y = 0); yaw is in
// degrees, 0 facing +z and 90 facing +x.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

// Out-of-range values are clamped to what the layout can hold. The layout keeps the values used,
// with the streets left out and the crossings added counted as they fitted the grid.
struct CityOptions {
    int blocksX = 6;  ///< blocks along x, 2..16
    int blocksZ = 6;  ///< blocks along z, 2..16
    float blockSizeMin =
        60.0f;  ///< metres between street centre lines, at least 55 (more with wide lanes or sidewalks)
    float blockSizeMax = 100.0f;        ///< metres, at most 300 and not below blockSizeMin
    float laneWidth = 3.5f;             ///< metres, a driving lane and a kerb strip alike, 2.5..5
    float sidewalkWidth = 4.0f;         ///< metres, 2..8
    float crosswalkWidth = 4.0f;        ///< metres, 2..8
    float maxPointSpacing = 80.0f;      ///< metres between points of a street lane, at least 20
    int removedStreets = 2;             ///< interior streets left out, each making two T-junctions, at most 8
    int midBlockCrossings = 2;          ///< signalled pedestrian crossings on long streets, at most 8
    float signalledShare = 0.5f;        ///< share of crossroads with lights, 0..1
    float signalledTeeShare = 0.25f;    ///< share of T-junctions with lights, 0..1
    float parkingSpacing = 6.5f;        ///< metres between parking places along a kerb, 5..20
    float parkingDensity = 0.6f;        ///< chance of a legal place at a slot along a kerb, 0..1
    float cornerParkingChance = 0.35f;  ///< chance of an illegal place at a slot by a corner, 0..1
    bool operator==(const CityOptions&) const = default;
};

enum class LaneKind { Street, Connector };
enum class Turn { Straight, Left, Right };

// One waypoint container of the lane network.
struct Lane {
    std::string name;  ///< "TS-01", "TS-02", ...: index + 1, at least two digits
    LaneKind kind = LaneKind::Street;
    Turn turn = Turn::Straight;         ///< the move a connector makes; streets are straight
    std::vector<Vector3> points;        ///< driving order, at least two
    std::vector<int> successors;        ///< indices into CityLayout::lanes, at least one
    std::vector<float> segmentLengths;  ///< metres from point i to point i + 1
    float length = 0.0f;                ///< metres along the points
    int fromJunction = -1;              ///< junction left; for a connector its own junction
    int toJunction = -1;                ///< junction reached; for a connector its own junction
    bool operator==(const Lane&) const = default;
};

enum class JunctionShape {
    Bend,      ///< a corner of the edge loop: two arms at a right angle
    Tee,       ///< three arms: a through road and a side road
    Cross,     ///< four arms
    Crossing,  ///< a pedestrian crossing between two junctions: two opposite arms
};

// The light controller a junction carries.
enum class SignalKind {
    None,
    OneWay,         ///< one car way plus pedestrians (the mid-block crossings)
    Standard,       ///< two car ways with separate arrow phases plus pedestrians
    TogetherArrow,  ///< two car ways whose green comes with the arrow, plus pedestrians
    TJunction,      ///< through road with green and arrow, side road with arrow only
};

// Traffic arriving at a junction from one arm.
struct JunctionApproach {
    Vector3 direction;  ///< travel direction of the arriving traffic
    int way = 0;        ///< light group: 0 the first way (x-axis traffic; a Tee's through road), 1 the second
    std::vector<int> waitingLanes;  ///< lanes whose cars wait at this stop line
    Vector3 stopLine;               ///< centre of the stop line across the waiting lane
    std::vector<int> connectors;    ///< connector lanes starting at this stop line
    bool operator==(const JunctionApproach&) const = default;
};

struct Junction {
    Vector3 centre;
    JunctionShape shape = JunctionShape::Cross;
    SignalKind signal = SignalKind::None;
    float boxHalfSize = 0.0f;  ///< metres from the centre to the edge of the crossing box
    std::vector<JunctionApproach> approaches;
    std::vector<int> crosswalks;  ///< indices into CityLayout::crosswalks; signalled junctions only
    bool operator==(const Junction&) const = default;
};

// A flat band on the ground from start to end, width metres across.
struct Strip {
    Vector3 start;
    Vector3 end;
    float width = 0.0f;
    bool operator==(const Strip&) const = default;
};

// The raised ground between streets; its sidewalk ring runs along its edge.
struct Block {
    Vector3 centre;
    Vector3 size;                ///< kerb outline, x by z (y = 0)
    std::vector<int> buildings;  ///< indices into CityLayout::buildings
    int chain = -1;              ///< its sidewalk ring in CityLayout::chains
    bool merged = false;         ///< two grid cells joined where a street was left out
    bool operator==(const Block&) const = default;
};

struct Building {
    Vector3 centre;  ///< footprint centre on the ground (y = 0)
    Vector3 size;    ///< x width, y height, z depth, metres
    int block = -1;
    bool operator==(const Building&) const = default;
};

// A zebra across a road at a signalled junction; start and end lie on the two kerbs.
struct Crosswalk {
    Vector3 start;
    Vector3 end;
    float width = 0.0f;
    int junction = -1;
    int way = 0;     ///< the light group of the traffic it crosses
    int chain = -1;  ///< its own two-point chain in CityLayout::chains
    bool operator==(const Crosswalk&) const = default;
};

struct ParkingPlace {
    Vector3 position;   ///< centre of the place on the kerb strip
    float yaw = 0.0f;   ///< degrees, along the lane's driving direction
    bool legal = true;  ///< false at corners, by crosswalks and in front of the station
    int lane = -1;      ///< the street lane whose kerb strip it is on
    bool operator==(const ParkingPlace&) const = default;
};

// A branch from one chain's point to another chain's point.
struct ChainLink {
    int point = 0;
    int chain = -1;
    int toPoint = 0;
    bool operator==(const ChainLink&) const = default;
};

// Sidewalk waypoints in walking order. Block rings and the ring around the city are closed (the
// last point leads back to the first). A crosswalk chain is its two kerb ends; a ring's point by the
// crosswalk branches to the far end, and each end branches onto the ring on its own side, so a
// walker who takes the branch crosses once and walks on.
struct SidewalkChain {
    std::vector<Vector3> points;
    bool closed = false;
    float width = 0.0f;        ///< metres of walkable band across each point
    float branchRatio = 0.0f;  ///< chance of taking a branch where one exists
    std::vector<ChainLink> neighbours;
    int block = -1;      ///< the block of a ring; -1 for the outer ring and crosswalks
    int crosswalk = -1;  ///< the crosswalk of a crosswalk chain
    bool operator==(const SidewalkChain&) const = default;
};

struct Spot {
    Vector3 position;
    float yaw = 0.0f;  ///< degrees
    bool operator==(const Spot&) const = default;
};

// The station building sits at the back of its block; its yard opens onto the front street.
struct Station {
    int block = -1;
    int building = -1;
    Vector3 front;  ///< unit direction from the station towards the front street
    Vector3 yardCentre;
    Vector3 yardSize;  ///< x by z (y = 0)
    Spot spawn;        ///< the officer, at the door facing the street
    Spot playerCarSpot;
    Spot introCarSpot;
    Spot motorcycleSpot;
    Spot helipad;
    float helipadRadius = 0.0f;  ///< metres
    bool operator==(const Station&) const = default;
};

// The walkable ground: the city's plane with every building footprint cut out. Triangles are wound
// so that Vector3::Cross(b - a, c - a) points up; the buildings are the obstacles.
struct NavGeometry {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;  ///< three vertex indices per triangle
    bool operator==(const NavGeometry&) const = default;
};

struct CityLayout {
    std::uint32_t seed = 0;
    CityOptions options;  ///< the options used, after clamping
    Vector3 groundCentre;
    Vector3 groundSize;  ///< x by z (y = 0)
    std::vector<Lane> lanes;
    std::vector<Junction> junctions;
    std::vector<Strip> roads;  ///< street surfaces between junctions, then junction boxes
    std::vector<Block> blocks;
    std::vector<Building> buildings;
    std::vector<Strip> sidewalks;
    std::vector<Crosswalk> crosswalks;
    std::vector<ParkingPlace> parking;
    std::vector<SidewalkChain> chains;
    Station station;
    NavGeometry nav;
    bool operator==(const CityLayout&) const = default;
};

// The city for a seed.
CityLayout GenerateCity(std::uint32_t seed, const CityOptions& options = {});

// Index of the lane with this name, or -1.
int FindLane(const CityLayout& city, std::string_view name);

// Heading in degrees at a lane point: towards the next point (the last point keeps the last heading).
float LaneYaw(const Lane& lane, std::size_t point);

// Whether a ground point lies inside a building footprint grown by clearance metres.
bool IsInsideBuilding(const CityLayout& city, const Vector3& point, float clearance = 0.0f);
