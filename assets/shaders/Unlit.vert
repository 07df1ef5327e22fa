// Unlit colour and texture: meshes (instanced) and camera-facing triangles alike.
out vec3 v_WorldPos;
out vec2 v_UV;
out vec4 v_Color;

void main()
{
    vec4 world = a_Model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    v_UV = a_UV * a_InstanceST.xy + a_InstanceST.zw;
    v_Color = a_Color * a_InstanceColor;
    gl_Position = u_ViewProj * world;
}
