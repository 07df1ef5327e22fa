// Lambert-lit meshes: instanced model matrix, colour and texture scale/offset.
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
out float v_ReceivesShadows;

void main()
{
    vec4 world = a_Model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    // Inverse transpose keeps normals right under non-uniform scale.
    v_Normal = transpose(inverse(mat3(a_Model))) * a_Normal;
    v_UV = a_UV * a_InstanceST.xy + a_InstanceST.zw;
    v_Color = a_Color * a_InstanceColor;
    v_ReceivesShadows = a_InstanceParams.x;
    gl_Position = u_ViewProj * world;
}
